// The XML transfer commands with stand-in hooks, the audit command's folder and errors, and the
// layers' message hooks posting from a worker thread, under the test application.
#include "support/mainframe_dialogscript.h"
#include "support/mainframe_setupfixture.h"
#include "support/mainframe_testframe.h"

#include "messages/mainframe_appmessagelist.h"
#include "transfer/mainframe_auditpage.h"
#include "transfer/mainframe_shellopen.h"
#include "transfer/mainframe_xmltransfer.h"
#include "transfer/mainframe_xmltransferhooks.h"
#include "transfer/mainframe_xmltransferlog.h"

#include "settings_usersettings.h"
#include "storage_appmessages.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_logging.h"

#include "base/kelm_exception.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/app/kelm_gui_wx_panel.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"
#include "system/kelm_path.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/filedlg.h>
#include <wx/frame.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

std::wstring wide(const kelm::String& text)
{
    return text.ToStdWstring();
}

// Records what would be opened instead of starting a program.
class RecordedShell
{
public:
    // The swap happens while m_previous is initialised. The list of opened paths is declared
    // earlier and therefore already exists when the function that fills it is installed.
    RecordedShell()
        : m_previous(mainframe::setShellOpenFunction([this](const kelm::String& path) {
              opened.push_back(wide(path));
              // Reports success, so the caller goes on as if a program had been started.
              return true;
          }))
    {
    }
    ~RecordedShell() { mainframe::setShellOpenFunction(std::move(m_previous)); }
    // The installed function holds this object's address, and a copy would restore the previous
    // function a second time.
    RecordedShell(const RecordedShell&) = delete;
    RecordedShell& operator=(const RecordedShell&) = delete;

    std::vector<std::wstring> opened;

private:
    mainframe::ShellOpenFunction m_previous;
};

// Installs the hooks for its own lifetime and puts the previous ones back at the end, even when a
// fatal assertion leaves the test early.
class ScopedHooks
{
public:
    explicit ScopedHooks(mainframe::XmlTransferHooks hooks) : m_previous(mainframe::setXmlTransferHooks(std::move(hooks))) {}
    ~ScopedHooks() { mainframe::setXmlTransferHooks(std::move(m_previous)); }
    ScopedHooks(const ScopedHooks&) = delete;
    ScopedHooks& operator=(const ScopedHooks&) = delete;

private:
    mainframe::XmlTransferHooks m_previous;
};

// The ids of the dialog's footer buttons, found while the presenter holds it.
std::vector<int> footerIds(wxDialog& dialog)
{
    std::vector<int> ids;
    // Any other kind of dialog, or one without a footer, gives an empty list instead of a failure
    // here.
    auto* task = dynamic_cast<kelm::gui::wx::TaskDialog*>(&dialog);
    if (task == nullptr || task->footerPanel() == nullptr)
        return ids;
    // Keeps the buttons in child order and passes over other windows in the panel.
    for (wxWindow* child : task->footerPanel()->GetChildren()) {
        if (dynamic_cast<kelm::gui::wx::Button*>(child) != nullptr)
            ids.push_back(child->GetId());
    }
    return ids;
}

// A window and a setup to transfer; what the frame's callbacks were asked.
class XmlTransferCommandRules : public testing::Test
{
protected:
    XmlTransferCommandRules()
    {
        mainframe::test::userSettingsKeepingTheme();
        m_window = new wxFrame(nullptr, wxID_ANY, "transfer");   // a top-level window: destroyed below
        m_setup = newSetupModel(mainframetest::offeredType());
        m_frame.window = m_window;
        m_frame.title = L"ScreenMill - car";
        m_frame.setup = m_setup;
        // Two dots in the name, so that the default name for the export shows whether one
        // extension or all of them were removed.
        m_frame.setupFilePath = mainframetest::pathOf(m_dir / "track.day1.ksm");
        // The answer is read when the prompt is asked, so a test can still change it after the
        // fixture has been built.
        m_frame.promptSave = [this] {
            steps.push_back("prompt");
            return m_answerPrompt;
        };
        // Records the setup the command hands over. The pointer stays null as long as no import
        // was accepted.
        m_frame.makeCurrent = [this](const std::shared_ptr<::Setup>& setup) {
            steps.push_back("current");
            madeCurrent = setup;
        };
    }
    ~XmlTransferCommandRules() override
    {
        // A top-level window is not deleted at once by Destroy but later from the event loop, so
        // the pending events are run before the fixture goes.
        m_window->Destroy();
        testsupport::runPendingEvents();
    }

    testsupport::TempDir m_dir;
    wxFrame* m_window = nullptr;
    std::shared_ptr<SetupModel> m_setup;
    mainframe::XmlTransferFrame m_frame;
    bool m_answerPrompt = true;
    // The callbacks add to this, and so do some hooks and presenters in the tests, which makes
    // their order relative to each other checkable.
    std::vector<std::string> steps;
    std::shared_ptr<::Setup> madeCurrent;
    // Installed for every test of this fixture, so that opening a log never starts a real program.
    RecordedShell m_shell;
    mainframetest::SuppressedBoxes m_boxes;
};

TEST_F(XmlTransferCommandRules, ExportWithOnlyInfoWritesTheLogAndShowsNothing)
{
    const std::filesystem::path xml = m_dir / "car.xml";
    std::vector<std::wstring> exportedTo;
    // The first hook exports and the second imports. The import hook is filled in with an empty
    // result, though this command does not use it.
    const ScopedHooks hooks({[&](SetupModel& setup, const kelm::String& path) {
                                 EXPECT_EQ(&setup, m_setup.get());
                                 exportedTo.push_back(wide(path));
                                 return mainframe::XmlTransferMessages{AppLogMessage(AppLogMessage::Info, L"a"),
                                                                       AppLogMessage(AppLogMessage::Debug, L"d")};
                             },
                             [](const kelm::String&) { return mainframe::XmlImportResult{}; }});
    mainframetest::FileChoiceScript files({mainframetest::pathOf(xml)});
    // Scripted without answers: the test expects no dialog, and any that appeared would be listed
    // in shown.
    mainframetest::DialogScript dialogs;

    mainframe::exportSetupXml(m_frame);

    EXPECT_THAT(exportedTo, ElementsAre(wide(mainframetest::pathOf(xml))));
    // The log goes beside the chosen file, under its name plus ".log". Info and Debug do not count
    // as problems, so it is written without a report.
    EXPECT_EQ(testsupport::readFile(m_dir / "car.xml.log"), "INFO: a\nDEBUG: d\n");
    EXPECT_THAT(dialogs.shown, IsEmpty());
    EXPECT_TRUE(m_shell.opened.empty());
    ASSERT_EQ(files.shown.size(), 1u);
    EXPECT_EQ(wide(files.shown[0].title), L"ScreenMill - car");
    EXPECT_EQ(wide(files.shown[0].wildcard), L"XML Files (*.xml)|*.xml");
    EXPECT_NE(files.shown[0].style & wxFD_SAVE, 0);
    EXPECT_NE(files.shown[0].style & wxFD_OVERWRITE_PROMPT, 0);
    // The default name: every extension gone.
    EXPECT_THAT(wide(files.shown[0].fileName), ::testing::EndsWith(L"track.xml"));
    // Exporting neither asks to save nor changes the current setup.
    EXPECT_TRUE(steps.empty());
}

TEST_F(XmlTransferCommandRules, AnExportHookErrorReachesTheCommandGuardAndNoTransferDialog)
{
    const ScopedHooks hooks({[](SetupModel&, const kelm::String&) -> mainframe::XmlTransferMessages {
                                 // Thrown out of the hook before there is a result, so the command
                                 // has no messages to log or to report.
                                 throw kelm::Exception(L"disk gone");
                             },
                             [](const kelm::String&) { return mainframe::XmlImportResult{}; }});
    mainframetest::FileChoiceScript files({mainframetest::pathOf(m_dir / "car.xml")});
    mainframetest::DialogScript dialogs;

    mainframe::exportSetupXml(m_frame);

    EXPECT_THAT(dialogs.shown, IsEmpty());
    // The text shows up in a plain message box, not in the transfer dialog, which the empty list
    // above confirms.
    EXPECT_THAT(m_boxes.text().toUtf8(), HasSubstr("disk gone"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "car.xml.log"));
}

TEST_F(XmlTransferCommandRules, AFailedImportWithoutMessagesKeepsTheSetupAndOffersNoLog)
{
    const ScopedHooks hooks({[](SetupModel&, const kelm::String&) { return mainframe::XmlTransferMessages{}; },
                             [this](const kelm::String&) {
                                 steps.push_back("import");
                                 // A result without a setup means the import failed; here it has
                                 // no messages either, so there is nothing to write into a log.
                                 return mainframe::XmlImportResult{};
                             }});
    mainframetest::FileChoiceScript files({mainframetest::pathOf(m_dir / "car.xml")});
    std::vector<int> footer;
    mainframetest::DialogScript dialogs({wxID_OK});
    // Setting an empty presenter returns the one in force, which is the script's. It is kept so
    // that the wrapper can pass dialogs on to it and it can be put back afterwards.
    const kelm::gui::wx::ModalPresenter script = kelm::gui::wx::setModalPresenter({});
    kelm::gui::wx::setModalPresenter([&](wxDialog& dialog) {
        // The footer has to be read here, while the dialog exists; after the command returns there
        // is no dialog left to look at.
        footer = footerIds(dialog);
        return script(dialog);
    });

    mainframe::importSetupXml(m_frame);
    // The wrapper refers to local variables of this test, so it must not stay installed after
    // them.
    kelm::gui::wx::setModalPresenter(script);

    // There is no "current" step: a failed import leaves the frame's setup in place.
    EXPECT_THAT(steps, ElementsAre("prompt", "import"));
    EXPECT_EQ(madeCurrent, nullptr);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(wide(dialogs.shown[0].heading), L"Failed to import setup");
    EXPECT_EQ(wide(dialogs.shown[0].text), L"Some errors or incompatibilies were encountered during import.");
    // No log was written, so the dialog has no command to open one and just the close button in
    // its footer.
    EXPECT_THAT(dialogs.shown[0].commandIds, IsEmpty());
    EXPECT_THAT(footer, ElementsAre(mainframe::CloseCommandId));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "car.xml.log"));
    ASSERT_EQ(files.shown.size(), 1u);
    EXPECT_NE(files.shown[0].style & wxFD_OPEN, 0);
    EXPECT_NE(files.shown[0].style & wxFD_FILE_MUST_EXIST, 0);
    EXPECT_EQ(wide(files.shown[0].wildcard), L"XML Files (*.xml)|*.xml");
    EXPECT_EQ(wide(files.shown[0].title), L"ScreenMill - car");
}

TEST_F(XmlTransferCommandRules, AnImportWithAWarningBecomesCurrentAndOpenLogOpensTheLog)
{
    const std::filesystem::path xml = m_dir / "car.xml";
    // A second setup, so that comparing pointers tells it apart from the one the frame already
    // has.
    auto imported = newSetupModel(mainframetest::offeredType());
    const ScopedHooks hooks({[](SetupModel&, const kelm::String&) { return mainframe::XmlTransferMessages{}; },
                             [&](const kelm::String&) {
                                 return mainframe::XmlImportResult{imported, {AppLogMessage::warning(L"old gauge")}};
                             }});
    mainframetest::FileChoiceScript files({mainframetest::pathOf(xml)});
    std::vector<int> footer;
    // The script answers with the open-log command, as if the user had chosen it.
    mainframetest::DialogScript dialogs({mainframe::OpenLogCommandId});
    const kelm::gui::wx::ModalPresenter script = kelm::gui::wx::setModalPresenter({});
    kelm::gui::wx::setModalPresenter([&](wxDialog& dialog) {
        steps.push_back("dialog");
        footer = footerIds(dialog);
        return script(dialog);
    });

    mainframe::importSetupXml(m_frame);
    kelm::gui::wx::setModalPresenter(script);

    // The new setup becomes current before the report appears, so it is already in place while the
    // dialog is open.
    EXPECT_THAT(steps, ElementsAre("prompt", "current", "dialog"));
    EXPECT_EQ(madeCurrent, imported);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(wide(dialogs.shown[0].heading), L"Setup imported successfully");
    EXPECT_EQ(wide(dialogs.shown[0].text), L"The setup was imported but there were errors or warnings.");
    // Opening the log is a command of the dialog itself, while Close is a button in the footer;
    // the two are collected separately.
    EXPECT_THAT(dialogs.shown[0].commandIds, ElementsAre(mainframe::OpenLogCommandId));
    EXPECT_THAT(footer, ElementsAre(mainframe::CloseCommandId));
    EXPECT_EQ(testsupport::readFile(m_dir / "car.xml.log"), "WARNING: old gauge\n");
    EXPECT_THAT(m_shell.opened, ElementsAre(wide(mainframetest::pathOf(m_dir / "car.xml.log"))));
}

TEST_F(XmlTransferCommandRules, ACancelledSavePromptStopsTheImportBeforeTheFileDialog)
{
    // Stands for the user cancelling when asked to save the current setup.
    m_answerPrompt = false;
    bool imported = false;
    const ScopedHooks hooks({[](SetupModel&, const kelm::String&) { return mainframe::XmlTransferMessages{}; },
                             [&](const kelm::String&) {
                                 imported = true;
                                 return mainframe::XmlImportResult{};
                             }});
    // A choice is ready, so the empty list of shown file dialogs proves that the command stopped
    // before asking, not that the script ran out.
    mainframetest::FileChoiceScript files({mainframetest::pathOf(m_dir / "car.xml")});
    mainframetest::DialogScript dialogs;

    mainframe::importSetupXml(m_frame);

    EXPECT_THAT(steps, ElementsAre("prompt"));
    EXPECT_FALSE(imported);
    EXPECT_TRUE(files.shown.empty());
    EXPECT_TRUE(dialogs.shown.empty());
}

// The hook's result stands when only the log cannot be written; the guard names the file.
TEST_F(XmlTransferCommandRules, ALogThatCannotBeWrittenIsTheGuardsErrorAndTheImportStays)
{
    // The folder does not exist. The hooks ignore the path and succeed, so writing the log is the
    // one step that fails.
    const std::filesystem::path xml = m_dir / "gone" / "car.xml";
    auto imported = newSetupModel(mainframetest::offeredType());
    const ScopedHooks hooks({[](SetupModel&, const kelm::String&) {
                                 return mainframe::XmlTransferMessages{AppLogMessage::error(L"e")};
                             },
                             [&](const kelm::String&) {
                                 return mainframe::XmlImportResult{imported, {AppLogMessage::error(L"e")}};
                             }});
    // The same path twice: the import takes the first choice and the export the second.
    mainframetest::FileChoiceScript files({mainframetest::pathOf(xml), mainframetest::pathOf(xml)});
    mainframetest::DialogScript dialogs;

    mainframe::importSetupXml(m_frame);
    // The setup was handed over in spite of the failed log, so the user does not lose the import.
    EXPECT_EQ(madeCurrent, imported);
    EXPECT_THAT(m_boxes.text().toUtf8(), HasSubstr("car.xml.log"));
    EXPECT_TRUE(dialogs.shown.empty());

    // Clears the recorded text. Otherwise the check after the export could pass on the message
    // left by the import.
    kelm::gui::wx::msgbox::setLastErrorText({});
    mainframe::exportSetupXml(m_frame);
    EXPECT_THAT(m_boxes.text().toUtf8(), HasSubstr("car.xml.log"));
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(XmlTransferCommandRules, FailedExportReportOffersTheLogOnlyWhenOneWasWritten)
{
    struct Row
    {
        mainframe::XmlTransferMessages messages;
        // The command ids expected in the dialog: none without messages, as no log is written
        // then, and the open-log command once there is one.
        std::vector<int> commands;
    } const rows[] = {
        {{}, {}},
        {{AppLogMessage::error(L"no setup")}, {mainframe::OpenLogCommandId}},
    };
    for (const Row& row : rows) {
        // Answered with Close, so the shell must not be asked to open anything, even where the log
        // is offered.
        mainframetest::DialogScript dialogs({mainframe::CloseCommandId});
        // The two false arguments together stand for an export that failed, as the heading below
        // shows.
        mainframe::reportXmlTransfer(m_window, row.messages, mainframetest::pathOf(m_dir / "out.xml"), false, false);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(wide(dialogs.shown[0].heading), L"Failed to export setup");
        EXPECT_EQ(wide(dialogs.shown[0].text), L"Some errors or incompatibilies were encountered during export.");
        EXPECT_EQ(dialogs.shown[0].commandIds, row.commands);
    }
    EXPECT_TRUE(m_shell.opened.empty());
}

TEST_F(XmlTransferCommandRules, ImportStartsInTheRememberedFolderElseTheDocumentsXmlFolder)
{
    UserSettings& settings = UserSettings::instance();
    // The settings are shared by the whole process, so the old value is kept here and put back at
    // the end of the test.
    const kelm::String before = settings.getLastFolder(L"xml");
    settings.setLastFolder(L"xml", mainframetest::pathOf(m_dir.path()));
    EXPECT_EQ(wide(mainframe::xmlStartFolder()), wide(mainframetest::pathOf(m_dir.path())));

    // A remembered folder that no longer exists is passed over in favour of the folder under the
    // documents.
    settings.setLastFolder(L"xml", mainframetest::pathOf(m_dir / "missing"));
    const std::filesystem::path fallback(kelm::DocumentsPath(L"Xml", false).toUtf8());
    // Removed first, so that the check for a directory proves that asking for the start folder
    // created it.
    std::filesystem::remove_all(fallback);
    EXPECT_EQ(std::filesystem::path(mainframe::xmlStartFolder().toUtf8()), fallback);
    EXPECT_TRUE(std::filesystem::is_directory(fallback));
    settings.setLastFolder(L"xml", before);
}

// ---------------------------------------------------------------------------------------
// The audit command

class AuditCommandRules : public mainframetest::FrameTest
{
protected:
    // Points the documents folder at a temporary one. The old value is saved by the member's
    // initialiser, which runs before this body.
    AuditCommandRules() { kelm::DocumentsFolderOverride() = mainframetest::pathOf(m_documents.path()); }
    // Restores the value from before the fixture, also when a test has set the override once more.
    ~AuditCommandRules() override { kelm::DocumentsFolderOverride() = m_previousDocuments; }

    kelm::String m_previousDocuments = kelm::DocumentsFolderOverride();
    testsupport::TempDir m_documents;
    RecordedShell m_shell;
};

TEST_F(AuditCommandRules, ThePageGoesToTheAuditFolderAndIsOpened)
{
    // "race.day2.<type>.ksm": the page is named after everything but the last extension.
    const std::string name = mainframetest::setupFileName("race.day2");
    // Cuts at the last dot, so the type part of the file name stays in the page's name.
    const std::string stem = name.substr(0, name.rfind('.'));
    auto model = mainframetest::savedSetup(m_dir / name);
    const kelm::String folder = kelm::DocumentsPath(L"Audit", false);
    // Makes sure that the override is in effect and the pages do not end up in the real documents
    // folder.
    EXPECT_THAT(folder.toUtf8(), HasSubstr(m_documents.path().string()));

    // Without a setup the command returns without opening anything.
    mainframe::writeAuditReport(nullptr, L"");
    EXPECT_TRUE(m_shell.opened.empty());

    mainframe::writeAuditReport(model.get(), mainframetest::pathOf(m_dir / name));
    const std::filesystem::path page = std::filesystem::path(folder.toUtf8()) / (stem + ".htm");
    EXPECT_THAT(m_shell.opened, ElementsAre(wide(mainframetest::pathOf(page))));
    // The file holds exactly the text that auditPage gives for the same setup item, so the command
    // adds nothing of its own.
    EXPECT_EQ(testsupport::readFile(page), mainframe::auditPage(model->setupItem().get()));

    // A setup without a file has no name to take over, so its page is called audit.htm.
    mainframe::writeAuditReport(model.get(), L"");
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder.toUtf8()) / "audit.htm"));
}

TEST_F(AuditCommandRules, AFolderThatCannotBeMadeIsTheGuardsErrorBox)
{
    // The documents folder is a file: neither the designer's folder nor the page can be made.
    testsupport::writeFile(m_documents / "file", "x");
    // Set after the fixture's own override, whose destructor still brings back the original value.
    kelm::DocumentsFolderOverride() = mainframetest::pathOf(m_documents / "file");
    m_frame->setSetup(mainframetest::savedSetup(m_dir / mainframetest::setupFileName("car")));
    mainframetest::SuppressedBoxes boxes;

    // The error is handled inside the frame's command: the user gets a message box, and no page is
    // opened.
    EXPECT_NO_THROW(m_frame->writeAuditReport());
    EXPECT_FALSE(boxes.text().empty());
    EXPECT_TRUE(m_shell.opened.empty());
}

// ---------------------------------------------------------------------------------------
// The layers' message hooks

TEST(AppMessageHookRules, WorkerPostsReachTheListOnTheGuiThreadInOrderAndStopWhenRemoved)
{
    auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    // The hooks belong to the whole process and may already be installed, so the state is
    // remembered and restored at the end.
    const bool wasInstalled = appMessageHooksInstalled();
    if (!wasInstalled)
        installAppMessageHooks();
    ASSERT_TRUE(appMessageHooksInstalled());

    AppMessageList& list = appMessageList();
    const int before = list.rowCount(kelm::ModelIndex::invalid());
    // Taken on the thread that runs the test and its event loop, for comparison with the thread
    // each handler runs on.
    const std::thread::id gui = std::this_thread::get_id();
    struct Receiver : kelm::GuardedObject
    {
    } receiver;
    std::vector<std::thread::id> threads;
    list.appMessageAdded.connect(&receiver, [&threads](const AppLogMessage&) {
        threads.push_back(std::this_thread::get_id());
    });

    // Posts through the functions of the storage layer instead of the list's own, and from a
    // thread other than the one that owns the list.
    std::thread worker([] {
        postAppLogError(L"worker error");
        postAppLogWarning(L"worker warning");
        postAppLogError(L"worker last");
    });
    // Joined before the event loop runs, so a post must not wait for the GUI thread: that thread
    // is blocked here and both would hang.
    worker.join();
    // The rows appear once the events are handled. Waiting for at least three lets the loop end
    // even if too many arrive; the exact number is checked afterwards.
    ASSERT_TRUE(testsupport::runEventLoopUntil(
        [&] { return list.rowCount(kelm::ModelIndex::invalid()) >= before + 3; }));
    // Handles whatever is still queued, so that a message delivered twice would show up in the
    // count.
    testsupport::runPendingEvents();

    ASSERT_EQ(list.rowCount(kelm::ModelIndex::invalid()), before + 3);
    EXPECT_EQ(list.rowAt(before).level(), AppLogMessage::Error);
    EXPECT_EQ(wide(list.rowAt(before).text()), L"worker error");
    EXPECT_EQ(list.rowAt(before + 1).level(), AppLogMessage::Warning);
    EXPECT_EQ(wide(list.rowAt(before + 1).text()), L"worker warning");
    EXPECT_EQ(wide(list.rowAt(before + 2).text()), L"worker last");
    // Three deliveries, each on the GUI thread. This also rules out a handler running directly in
    // the worker.
    EXPECT_THAT(threads, ElementsAre(gui, gui, gui));

    // From here on posts no longer reach the list. The last message is posted and the events are
    // run to show that nothing arrives late either.
    removeAppMessageHooks();
    EXPECT_FALSE(appMessageHooksInstalled());
    postAppLogError(L"after removal");
    testsupport::runPendingEvents();
    EXPECT_EQ(list.rowCount(kelm::ModelIndex::invalid()), before + 3);
    // With the hooks removed the message is not lost: it still goes to the log, at its own level.
    bool logged = false;
    for (const std::string& line : log->lines)
        logged = logged || (line.find("after removal") != std::string::npos && line.find("Error") != std::string::npos);
    EXPECT_TRUE(logged);

    // Leaves the process as it was found, as later tests may count on the hooks.
    if (wasInstalled)
        installAppMessageHooks();
}

} // namespace
