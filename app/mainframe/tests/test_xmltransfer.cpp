// The XML transfer commands of the main window with fake XML hooks: what the user is shown
// for each outcome, what becomes current, and where errors go.
#include "frame/mainframe_appmainframe.h"
#include "menus/mainframe_actionstates.h"
#include "transfer/mainframe_setupxmlhooks.h"
#include "transfer/mainframe_shellopen.h"
#include "transfer/mainframe_xmltransfer.h"
#include "transfer/mainframe_xmltransferhooks.h"
#include "transfer/mainframe_xmltransferlog.h"

#include "support/mainframe_dialogscript.h"
#include "support/mainframe_setupfixture.h"
#include "support/mainframe_testframe.h"

#include "settings_usersettings.h"

#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "xmlsetup/setup_setupxmlreport.h"

#include "base/kelm_exception.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/buttons/kelm_gui_wx_taskbutton.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/filedlg.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using kelm::String;
using mainframe::XmlImportResult;
using mainframe::XmlTransferMessages;
using mainframetest::FileChoiceScript;
using mainframetest::pathOf;
namespace fs = std::filesystem;
namespace gui = kelm::gui::wx;

namespace {

// Every modal window: what it showed, and whether it was a task dialog of the transfer.
struct Seen
{
    bool task = false;
    mainframetest::ShownDialog shown;
};

class XmlTransferTest : public mainframetest::FrameTest
{
protected:
    XmlTransferTest()
    {
        mainframe::test::userSettingsKeepingTheme().setLastFolder(L"xml", pathOf(m_dir.path()));
        m_previousHooks = mainframe::setXmlTransferHooks(
            {[this](SetupModel& setup, const String& path) {
                 exported.push_back({&setup, path});
                 if (exportFailure)
                     throw kelm::Exception(String(L"The disk is full"));
                 return exportMessages;
             },
             [this](const String& path) {
                 imported.push_back(path);
                 return importResult;
             }});
        m_previousOpen = mainframe::setShellOpenFunction([this](const String& path) {
            opened.push_back(path);
            return true;
        });
        m_previousPresenter = gui::setModalPresenter([this](wxDialog& dialog) {
            Seen seen{dynamic_cast<gui::TaskDialog*>(&dialog) != nullptr, mainframetest::describeDialog(dialog)};
            seen.shown.answer = answers.empty() ? wxID_CANCEL : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            if (onDialog)
                onDialog(dialog);
            dialogs.push_back(seen);
            return seen.shown.answer;
        });
    }
    ~XmlTransferTest() override
    {
        gui::setModalPresenter(std::move(m_previousPresenter));
        mainframe::setShellOpenFunction(std::move(m_previousOpen));
        mainframe::setXmlTransferHooks(std::move(m_previousHooks));
        UserSettings::instance().setLastFolder(L"xml", String());
    }

    std::shared_ptr<SetupModel> openNew()
    {
        std::shared_ptr<SetupModel> setup = newSetupModel(mainframetest::offeredType());
        m_frame->setSetup(setup);
        return setup;
    }

    std::vector<const Seen*> taskDialogs() const
    {
        std::vector<const Seen*> tasks;
        for (const Seen& seen : dialogs) {
            if (seen.task)
                tasks.push_back(&seen);
        }
        return tasks;
    }

    struct Export
    {
        SetupModel* setup;
        String path;
    };
    std::vector<Export> exported;
    std::vector<String> imported;
    XmlTransferMessages exportMessages;
    bool exportFailure = false;
    XmlImportResult importResult;
    std::vector<String> opened;
    std::vector<int> answers;
    std::function<void(wxDialog&)> onDialog;
    std::vector<Seen> dialogs;

private:
    mainframe::XmlTransferHooks m_previousHooks;
    mainframe::ShellOpenFunction m_previousOpen;
    gui::ModalPresenter m_previousPresenter;
};

// The import file dialog, and a failed import without messages: the failure dialog with no
// "Open Log" (there is no log to open), and the previous setup stays current.
TEST_F(XmlTransferTest, AFailedImportWithoutMessagesKeepsThePreviousSetup)
{
    const std::shared_ptr<SetupModel> previous = openNew();
    const fs::path xml = m_dir / "car.xml";
    FileChoiceScript files({pathOf(xml)});
    m_frame->importSetupXml();

    ASSERT_EQ(files.shown.size(), 1u);
    EXPECT_EQ(files.shown[0].title, String(m_frame->GetTitle()));
    EXPECT_EQ(files.shown[0].directory, pathOf(m_dir.path()));
    EXPECT_EQ(files.shown[0].wildcard, String(L"XML Files (*.xml)|*.xml"));
    EXPECT_EQ(files.shown[0].style & (wxFD_OPEN | wxFD_FILE_MUST_EXIST), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    EXPECT_EQ(imported, std::vector<String>{pathOf(xml)});

    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].task);
    EXPECT_EQ(dialogs[0].shown.heading, String(L"Failed to import setup"));
    EXPECT_EQ(dialogs[0].shown.text, String(L"Some errors or incompatibilies were encountered during import."));
    EXPECT_TRUE(dialogs[0].shown.commandIds.empty());
    EXPECT_EQ(m_frame->currentSetup(), previous);
    EXPECT_FALSE(fs::exists(m_dir / "car.xml.log"));
    EXPECT_TRUE(opened.empty());
}

// An import with a warning: the new setup is current before the user hears of it, the log is
// there, and "Open Log" opens it.
TEST_F(XmlTransferTest, AnImportWithAWarningMakesTheNewSetupCurrentAndOffersItsLog)
{
    openNew();
    const std::shared_ptr<SetupModel> fresh = newSetupModel(mainframetest::offeredType());
    importResult = {fresh, {AppLogMessage(AppLogMessage::Info, L"read 12 channels"),
                            AppLogMessage(AppLogMessage::Warning, L"line 40: unknown gauge kind \"dial\"")}};
    const fs::path xml = m_dir / "car.xml";
    FileChoiceScript files({pathOf(xml)});
    answers = {mainframe::OpenLogCommandId};
    std::shared_ptr<::Setup> currentWhenShown;
    onDialog = [&](wxDialog& dialog) {
        currentWhenShown = m_frame->currentSetup();
        // The link with its note, and OK in the footer.
        const auto* const link = dynamic_cast<gui::TaskButton*>(dialog.FindWindow(mainframe::OpenLogCommandId));
        ASSERT_NE(link, nullptr);
        String note;
        for (const String& line : link->noteLines())
            note += (note.empty() ? L"" : L" ") + line;
        EXPECT_EQ(note, String(L"Open the log file in the default text editor."));
        EXPECT_NE(dialog.FindWindow(wxID_OK), nullptr);
        // For a person to look at; nothing compares it.
        dialog.Show();
        testsupport::runEventLoopUntil([&] { return dialog.IsShownOnScreen(); });
        testsupport::runPendingEvents();
        testsupport::saveScreenshot(&dialog, "xmltransfer-problems");
        dialog.Hide();
    };
    m_frame->importSetupXml();

    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].shown.heading, String(L"Setup imported successfully"));
    EXPECT_EQ(dialogs[0].shown.text, String(L"The setup was imported but there were errors or warnings."));
    EXPECT_EQ(dialogs[0].shown.commandIds, std::vector<int>{mainframe::OpenLogCommandId});
    EXPECT_EQ(currentWhenShown, fresh);
    EXPECT_EQ(m_frame->currentSetup(), fresh);
    EXPECT_EQ(testsupport::readFile(m_dir / "car.xml.log"),
              "INFO: read 12 channels\nWARNING: line 40: unknown gauge kind \"dial\"\n");
    EXPECT_EQ(opened, std::vector<String>{pathOf(m_dir / "car.xml.log")});
}

// A modified setup is offered for saving first; cancelling there asks for no file and reads
// none.
TEST_F(XmlTransferTest, CancellingTheSavePromptStopsTheImport)
{
    const std::shared_ptr<SetupModel> previous = openNew();
    previous->setNotes(L"edited");
    FileChoiceScript files({pathOf(m_dir / "car.xml")});
    answers = {wxID_CANCEL};
    m_frame->importSetupXml();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].shown.heading, String(L"The setup has unsaved modifications."));
    EXPECT_TRUE(files.shown.empty());
    EXPECT_TRUE(imported.empty());
    EXPECT_EQ(m_frame->currentSetup(), previous);
}

// The export file dialog opens with the setup's path, extensions removed, as its file; an
// export with only Info messages writes its log and tells nothing.
TEST_F(XmlTransferTest, AnExportWithOnlyInfoMessagesWritesTheLogAndShowsNothing)
{
    const fs::path setupPath = m_dir / mainframetest::setupFileName("track.day1");
    const std::shared_ptr<SetupModel> setup = openNew();
    ASSERT_TRUE(setup->saveAs(pathOf(setupPath)));
    exportMessages = {AppLogMessage(AppLogMessage::Info, L"written"), AppLogMessage(AppLogMessage::Debug, L"42 items")};
    const fs::path xml = m_dir / "out" / "track.xml";
    fs::create_directories(xml.parent_path());
    FileChoiceScript files({pathOf(xml)});
    m_frame->exportSetupXml();

    ASSERT_EQ(files.shown.size(), 1u);
    EXPECT_EQ(files.shown[0].fileName, String(L"track.xml"));
    EXPECT_EQ(files.shown[0].directory, pathOf(m_dir.path()));
    EXPECT_EQ(files.shown[0].style & (wxFD_SAVE | wxFD_OVERWRITE_PROMPT), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    EXPECT_EQ(files.shown[0].wildcard, String(L"XML Files (*.xml)|*.xml"));
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_EQ(exported[0].setup, setup.get());
    EXPECT_EQ(exported[0].path, pathOf(xml));
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(testsupport::readFile(m_dir / "out" / "track.xml.log"), "INFO: written\nDEBUG: 42 items\n");
}

// What the export hook throws is the command guard's error box; no transfer dialog follows
// and no log is written.
TEST_F(XmlTransferTest, AnExceptionOfTheExportHookReachesTheCommandGuard)
{
    openNew();
    exportFailure = true;
    FileChoiceScript files({pathOf(m_dir / "car.xml")});
    m_frame->exportSetupXml();
    ASSERT_EQ(exported.size(), 1u);
    EXPECT_TRUE(taskDialogs().empty());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_THAT(dialogs[0].shown.text.ToStdWstring(), testing::HasSubstr(L"The disk is full"));
    EXPECT_FALSE(fs::exists(m_dir / "car.xml.log"));
}

// The log beside an XML file in a folder that cannot take it: the file error in the guard's
// box, and the imported setup, applied before, stays current.
TEST_F(XmlTransferTest, ALogThatCannotBeWrittenIsAnErrorAndTheImportStays)
{
    openNew();
    const std::shared_ptr<SetupModel> fresh = newSetupModel(mainframetest::offeredType());
    importResult = {fresh, {AppLogMessage(AppLogMessage::Error, L"bad colour")}};
    const fs::path xml = m_dir / "gone" / "car.xml";
    FileChoiceScript files({pathOf(xml)});
    m_frame->importSetupXml();
    EXPECT_TRUE(taskDialogs().empty());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_THAT(dialogs[0].shown.text.ToStdWstring(), testing::HasSubstr(pathOf(m_dir / "gone" / "car.xml.log").ToStdWstring()));
    EXPECT_EQ(m_frame->currentSetup(), fresh);
}

// Without an open setup, or after the user cancels the file dialog, nothing is exported.
TEST_F(XmlTransferTest, NothingIsExportedWithoutASetupOrAFile)
{
    FileChoiceScript files({pathOf(m_dir / "car.xml")});
    m_frame->exportSetupXml();
    EXPECT_TRUE(files.shown.empty());
    openNew();
    FileChoiceScript cancelled;
    m_frame->exportSetupXml();
    EXPECT_EQ(cancelled.shown.size(), 1u);
    EXPECT_TRUE(exported.empty());
    EXPECT_TRUE(dialogs.empty());
}

// The XML setup file's own hooks: a setup written out and read back becomes the current one,
// of the same display type; a report entry keeps its level and its line.
TEST_F(XmlTransferTest, TheXmlFileHooksCarryASetupThereAndBack)
{
    mainframe::setXmlTransferHooks(mainframe::setupXmlFileHooks());
    const std::shared_ptr<SetupModel> original = openNew();
    const fs::path xml = m_dir / "round.xml";
    {
        FileChoiceScript files({pathOf(xml)});
        m_frame->exportSetupXml();
    }
    ASSERT_TRUE(fs::exists(xml));
    {
        FileChoiceScript files({pathOf(xml)});
        answers = {wxID_NO};   // the save prompt, should one come, keeps nothing
        m_frame->importSetupXml();
    }
    const std::shared_ptr<::Setup> current = m_frame->currentSetup();
    ASSERT_NE(current, nullptr);
    EXPECT_NE(current, std::shared_ptr<::Setup>(original));
    EXPECT_EQ(current->displayDefinition().displayTypeId, original->displayDefinition().displayTypeId);

    SetupXmlReport report;
    report.addWarning(L"unknown gauge kind", 40);
    report.add(SetupXmlReport::Info, L"read");
    const mainframe::XmlTransferMessages messages = mainframe::xmlTransferMessages(report);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].level(), AppLogMessage::Warning);
    EXPECT_EQ(messages[0].text(), report.entries()[0].displayText());
    EXPECT_EQ(messages[1].level(), AppLogMessage::Info);
    EXPECT_EQ(messages[1].text(), String(L"read"));
}

// The actions stay held until both hooks are there; once released they follow the rule:
// export with a setup, import always.
TEST_F(XmlTransferTest, TheActionsAreHeldUntilBothHooksAreInstalled)
{
    actions::ActionRegistry& registry = m_frame->actions();
    const auto on = [](const gui::Action& action) { return (action.flags & gui::Action::Enabled) != 0; };
    openNew();
    m_frame->updateActionStates();
    EXPECT_FALSE(mainframe::isHeld("actions/exportXml"));
    EXPECT_TRUE(on(registry.exportXml));
    EXPECT_TRUE(on(registry.importXml));
    EXPECT_TRUE(on(registry.audit));

    mainframe::XmlTransferHooks half = mainframe::xmlTransferHooks();
    half.importSetup = {};
    const mainframe::XmlTransferHooks whole = mainframe::setXmlTransferHooks(half);
    m_frame->updateActionStates();
    EXPECT_TRUE(mainframe::isHeld("actions/exportXml"));
    EXPECT_TRUE(mainframe::isHeld("actions/importXml"));
    EXPECT_FALSE(on(registry.exportXml));
    EXPECT_FALSE(on(registry.importXml));
    EXPECT_FALSE(mainframe::isHeld("actions/audit"));

    mainframe::setXmlTransferHooks(whole);
    m_frame->setSetup(nullptr);
    m_frame->updateActionStates();
    EXPECT_FALSE(on(registry.exportXml));
    EXPECT_TRUE(on(registry.importXml));
}

} // namespace
